// The rolling boulder: a lumpy ball about 20 units in radius.
$fn = 14;
hull() {
  sphere(r = 18);
  translate([3, 2, 1]) sphere(r = 17);
  translate([-2, -2, 3]) sphere(r = 17.5);
  translate([1, -1, -3]) sphere(r = 17);
}
