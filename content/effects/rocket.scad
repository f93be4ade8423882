// The rocket: a short tube along +z (its heading) with a blunt nose.
$fn = 10;
union() {
  translate([0, 0, -6]) cylinder(h = 10, r = 1);
  translate([0, 0, 4]) cylinder(h = 2, r1 = 1, r2 = 0.4);
}
