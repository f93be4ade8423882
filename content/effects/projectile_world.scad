// The projectiles' test ground, in the engine's axes (y up): ground whose top
// is the plane y = 0 over x and z in [-1000, 1000]; a wall whose near face is
// the plane x = 300 (y 0 to 200, z -200 to 200); a ramp rising from y = 0 at
// x = -300 to y = 100 at x = -600 (z -100 to 100); and a pit whose opening
// is x 500 to 700, z -100 to 100, with its floor at y = -1200.
difference() {
  translate([-1000, -20, -1000]) cube([2000, 20, 2000]);
  translate([500, -30, -100]) cube([200, 40, 200]);
}
translate([300, 0, -200]) cube([20, 200, 400]);
translate([0, 0, -100]) linear_extrude(height = 200) polygon([[-300, 0], [-600, 0], [-600, 100]]);
translate([480, -1220, -120]) cube([240, 20, 240]);
