// The street lamp: its head at the origin, the post 8 units behind it (the
// game's +z) standing on the ground 40 units below. Modelled with z up and y
// as the game's z; the rotation turns it so that the game's y is up once
// obj_to_qzm has turned its z round.
rotate([-90, 0, 0]) {
  translate([0, 8, -40]) cylinder(h = 41.4, r = 0.8, $fn = 12);
  translate([-0.4, -0.4, 0.2]) cube([0.8, 8.8, 0.8]);
  translate([-1.5, -1.5, -1]) cube([3, 3, 1.2]);
}
