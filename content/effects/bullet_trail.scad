// The tracer streak: a thin rod 60 units long, pointing along +z (the way
// the bullet flies), ending at the origin.
$fn = 6;
translate([0, 0, -60]) cylinder(h = 60, r1 = 0.15, r2 = 0.4);
