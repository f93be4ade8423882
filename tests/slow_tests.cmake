# Read by ctest after the discovered tests: the tests that run longest start
# first, so the last minutes of a run on two cores are not one long test alone
# while the other core idles. ctest keeps each test's measured time in
# Testing/Temporary/CTestCostData.txt and orders by that once it has it; these
# figures order a first run (a fresh clone in CI). A name that no longer exists
# is passed over. The figures are rough seconds from runs on a busy machine:
# only their order matters.
set_tests_properties(
  CityTrafficTest.SixteenTrafficCarsEachMoveOnTenTimesWhileARacerLapsAndRepeatAlike
  PROPERTIES COST 100)
set_tests_properties(
  ExplosionPictureTest.TheOtherRasteriserDrawsTheSameBlast
  ParticlePictureTest.OtherRasteriserAgrees
  VisibilityCompileTest.OtherRasteriserFindsTheSame
  WorldPicturesTest.OtherRasteriserAgrees
  SessionPicturesTest.OtherRasteriserAgrees
  GLShaderDrawTest.OtherRasteriserAgrees
  CarLightPictureTest.TheOtherRasteriserDrawsTheSameCarsInTheBeam
  PROPERTIES COST 60)
