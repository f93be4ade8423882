// Temporary stand-in for the sky and lighting set as the game session calls
// it: the default set has no sky model and draws nothing. The sky set
// replaces this file.
#pragma once

class qzCamera;

class qzSkySet {
 public:
  virtual ~qzSkySet() = default;
  virtual void DrawSky(qzCamera* camera) { (void)camera; }
};
