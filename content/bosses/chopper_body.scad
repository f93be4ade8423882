// The helicopter's body: a cabin with its nose towards +z, a tail boom to
// -z with a fin, and two skids.
$fn = 12;
union() {
  hull() {
    translate([0, 0, 8]) scale([1, 0.9, 1.3]) sphere(r = 9);
    translate([0, 1, -6]) scale([0.8, 0.8, 1]) sphere(r = 8);
  }
  translate([0, 3, -40]) rotate([0, 0, 0]) cylinder(h = 34, r1 = 1.5, r2 = 4);
  translate([-0.5, 3, -42]) cube([1, 9, 5]);
  for (x = [-7, 7]) {
    translate([x, -10, -14]) cube([1.2, 1.2, 30]);
    translate([x, -10, -6]) cube([1, 4, 1]);
    translate([x, -10, 8]) cube([1, 4, 1]);
  }
  translate([0, 8, 0]) cylinder(h = 4, r = 1.5);
}
