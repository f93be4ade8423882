// A flat disc mine, radius 3, lying in the ground plane (y up).
$fn = 16;
rotate([-90, 0, 0]) union() {
  cylinder(h = 1.2, r = 3);
  cylinder(h = 1.8, r = 1);
}
