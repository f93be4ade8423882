// The shock wave: a flat ring of outer radius 5 in the ground plane (y up),
// scaled outwards as the wave grows.
$fn = 32;
rotate([90, 0, 0]) linear_extrude(height = 0.5, center = true) difference() {
  circle(r = 5);
  circle(r = 4);
}
