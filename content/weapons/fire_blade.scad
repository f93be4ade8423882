// One flame blade: a thin tongue, widest near the nozzle, pointing along -z.
$fn = 16;
scale([3, 1.5, 12]) translate([0, 0, -1]) sphere(r = 1);
