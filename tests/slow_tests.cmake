# Read when ctest lists a test program's tests (cmake/test_suites_list.cmake).
# Each GoogleTest suite runs as one ctest entry; the tests below keep an entry
# of their own, which its suite's entry leaves out, so that a long test never
# holds its whole suite back to the end of a run on two cores while the other
# core idles. The figures are each entry's COST: the longest start first.
# ctest keeps each entry's measured time in Testing/Temporary/CTestCostData.txt
# and orders by that once it has it; these figures order a first run (a fresh
# clone in CI). They are rough seconds from runs on a busy machine: only their
# order matters. A name that no longer exists is passed over.
# A test that takes over 30 s on a busy machine joins the first list; a suite
# over a minute joins the second, or gives its longest tests to the first.

# "Suite.Test" cost: tests that run alone.
set(CORVANTIS_ALONE_TESTS
  CityTrafficTest.SixteenTrafficCarsEachMoveOnTenTimesWhileARacerLapsAndRepeatAlike 100
  ExplosionPictureTest.TheOtherRasteriserDrawsTheSameBlast 60
  ParticlePictureTest.OtherRasteriserAgrees 60
  VisibilityCompileTest.OtherRasteriserFindsTheSame 60
  WorldPicturesTest.OtherRasteriserAgrees 60
  SessionPicturesTest.OtherRasteriserAgrees 60
  GLShaderDrawTest.OtherRasteriserAgrees 60
  CarLightPictureTest.TheOtherRasteriserDrawsTheSameCarsInTheBeam 60)

# "Suite" cost: the longest suites, without the tests above.
set(CORVANTIS_SUITE_COSTS)
