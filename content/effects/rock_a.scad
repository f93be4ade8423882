// A rough rock of debris: the hull of a few offset balls, about two units across.
$fn = 8;
hull() {
  sphere(r = 1.0);
  translate([0.9, 0.3, 0.2]) sphere(r = 0.7);
  translate([-0.5, 0.6, -0.4]) sphere(r = 0.6);
  translate([0.2, -0.5, 0.6]) sphere(r = 0.5);
}
