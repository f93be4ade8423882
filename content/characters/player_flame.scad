// The on-foot character's muzzle flame: a cone along +z from the muzzle,
// three units long, with a flared mouth.
$fn = 10;
union() {
  cylinder(h = 3.0, r1 = 0.9, r2 = 0.05);
  cylinder(h = 0.6, r1 = 0.4, r2 = 1.1);
}
