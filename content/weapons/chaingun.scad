// The minigun, one part at a time (PART selects it): the housing, the six
// barrels that turn about the z axis, and the muzzle flash at their end.
PART = "body";
$fn = 12;
if (PART == "body") translate([0, 0, 2]) cube([4, 4, 6], center = true);
if (PART == "barrels")
  for (i = [0 : 5]) rotate([0, 0, i * 60]) translate([1.2, 0, -6]) cylinder(r = 0.35, h = 12, center = true);
if (PART == "flame") translate([0, 0, -13]) scale([1.5, 1.5, 2]) sphere(r = 1);
