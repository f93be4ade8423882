// The traffic-light pole: its origin 20 units above the ground on the post,
// the lamp housing 8 units in front (the game's -z), round the red, amber and
// green lamps at 6.8, 1.3 and -4.2 units up. Modelled with z up and y as the
// game's z, turned as the lamp post is.
rotate([-90, 0, 0]) {
  translate([0, 0, -20]) cylinder(h = 29, r = 0.8, $fn = 12);
  translate([-0.4, -8, 8]) cube([0.8, 8.4, 0.8]);
  translate([-2, -9.5, -6.7]) cube([4, 3, 16]);
}
