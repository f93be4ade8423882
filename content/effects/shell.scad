// A cartridge case: a short cylinder with a rim, one unit long.
$fn = 12;
union() {
  cylinder(h = 1.0, r = 0.18);
  cylinder(h = 0.1, r = 0.22);
}
