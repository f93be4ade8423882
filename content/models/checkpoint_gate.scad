// The race gate: two posts either side of a 40-unit road with a banner
// across, standing on the ground at the origin, the road running along the
// game's z through it. Modelled with z up and y as the game's z; the rotation
// turns it so that the game's y is up once obj_to_qzm has turned its z round.
rotate([-90, 0, 0]) {
  for (x = [-25, 22]) translate([x, -1, 0]) cube([3, 2, 22]);
  translate([-25, -1, 16]) cube([50, 2, 6]);
}
