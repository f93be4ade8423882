// The main rotor: two crossed blades and a hub, turning about y.
union() {
  cylinder(h = 1.5, r = 2, center = true, $fn = 10);
  cube([60, 0.4, 3], center = true);
  cube([3, 0.4, 60], center = true);
}
