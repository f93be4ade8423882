// The race gate: two posts either side of a 40-unit road with a banner
// across, standing on the ground at the origin, the road running along the
// game's z through it. The banner hangs well above a driver's head, so the
// chase camera behind the car sees it over the car and its driver from afar.
// Its footprint (50 across, 2 along the road) sets how near a car must come
// to pass it. Modelled with z up and y as the game's z; the rotation turns it
// so that the game's y is up once obj_to_qzm has turned its z round.
rotate([-90, 0, 0]) {
  for (x = [-25, 22]) translate([x, -1, 0]) cube([3, 2, 48]);
  translate([-25, -1, 36]) cube([50, 2, 12]);
}
