// The minigun: a housing with six barrels around the -z axis.
$fn = 12;
translate([0, 0, 2]) cube([4, 4, 6], center = true);
for (i = [0 : 5]) rotate([0, 0, i * 60]) translate([1.2, 0, -6]) cylinder(r = 0.35, h = 12, center = true);
