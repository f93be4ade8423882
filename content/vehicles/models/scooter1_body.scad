// Scooter1's body: an open tub with a cockpit, a windscreen and a seat back,
// its nose towards the game's -z. Modelled with z up and y as the game's z,
// as the city's models are (the converter turns the file's z round). Its
// extents, x -7..7, up 4..12 and along -14..14, are the car's box, so the
// body's shape leaves the car's physics as they were. With dented=true
// the crashed body: the front left and rear right corners pushed in, the
// right flank and the bonnet caved, the seat back bent.
dented = false;

module tub() {
  hull() {
    translate([-6.5, -13, 4]) cube([13, 26, 1]);
    translate([-7, -14, 5.5]) cube([14, 28, 2.5]);
    translate([-6.5, -12, 9]) cube([13, 25.5, 1]);
  }
}

module windscreen() {
  hull() {
    translate([-5, -4, 9.9]) cube([10, 0.6, 0.1]);
    translate([-5, -3, 11.4]) cube([10, 0.4, 0.1]);
  }
}

module seat_back() {
  hull() {
    translate([-5, 5, 9.9]) cube([10, 2, 0.1]);
    translate([-5, 5.8, 11.5]) cube([10, 1, 0.5]);
  }
}

difference() {
  union() {
    tub();
    windscreen();
    if (dented) translate([0, 6, 9.9]) rotate([-12, 0, 0]) translate([0, -6, -9.9]) seat_back();
    else seat_back();
  }
  translate([-4.5, -2, 7]) cube([9, 7, 4]);
  if (dented) {
    translate([-8.5, -15, 8]) sphere(r = 3.2, $fn = 12);
    translate([8.6, 3, 6.8]) sphere(r = 2.4, $fn = 12);
    translate([1.5, -8, 11.6]) sphere(r = 2.3, $fn = 12);
    translate([6, 15.5, 8.5]) sphere(r = 3.4, $fn = 12);
  }
}
