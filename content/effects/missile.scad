// The homing missile: a body along +z (its heading) with a pointed nose
// and four fins at the tail.
$fn = 12;
union() {
  translate([0, 0, -10]) cylinder(h = 16, r = 1.4);
  translate([0, 0, 6]) cylinder(h = 4, r1 = 1.4, r2 = 0);
  for (a = [0, 90]) rotate([0, 0, a]) translate([-3.5, -0.15, -10]) cube([7, 0.3, 3]);
}
