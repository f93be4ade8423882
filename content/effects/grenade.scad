// A hand grenade, radius 5, with a short fuse cap on top.
$fn = 16;
union() {
  sphere(r = 5);
  translate([0, 0, 4]) cylinder(h = 2.5, r = 1.5);
}
