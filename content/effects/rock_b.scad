// A flatter, sharper rock of debris.
$fn = 6;
hull() {
  cube([1.6, 0.6, 1.1], center = true);
  translate([0.7, 0.2, -0.5]) sphere(r = 0.45);
  rotate([20, 35, 10]) cube([0.5, 1.0, 0.5], center = true);
}
