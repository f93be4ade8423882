// The winner's trophy the results screen turns: a cup on a stem and a
// square base, 5.4 units high, where the results' camera looks at it from 50
// units, 20 degrees wide. Its middle stands 1.25 below the origin, so it
// fills the gap between the result lines above the middle and its own text
// 165 pixels below it, covering neither. Modelled with z up; the rotation
// turns it so that the game's y is up once obj_to_qzm has turned its z round.
rotate([-90, 0, 0]) translate([0, 0, -3.95]) scale(0.45) {
  translate([-3, -3, 0]) cube([6, 6, 1.5]);
  cylinder(h = 6, r1 = 1.2, r2 = 0.6, $fn = 24);
  translate([0, 0, 6]) cylinder(h = 6, r1 = 1, r2 = 3.5, $fn = 32);
  for (s = [-1, 1]) translate([s * 3.4, 0, 9.5]) rotate([90, 0, 0]) difference() {
    cylinder(h = 0.6, r = 1.6, center = true, $fn = 20);
    cylinder(h = 1, r = 1, center = true, $fn = 20);
  }
}
