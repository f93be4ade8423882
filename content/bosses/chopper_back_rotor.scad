// The tail rotor: two crossed blades and a hub, turning about x.
union() {
  rotate([0, 90, 0]) cylinder(h = 1, r = 1, center = true, $fn = 8);
  cube([0.3, 14, 1.5], center = true);
  cube([0.3, 1.5, 14], center = true);
}
