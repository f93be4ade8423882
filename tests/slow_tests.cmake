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
# over a minute joins the second; a suite over two minutes gives its longest
# tests to the first or, when its tests are all alike slow, runs in parts
# (each part one process: every test alone would start the program once more
# for each, and most of a slow test is often the start of what it tests).

# "Suite.Test" cost: tests that run alone.
set(CORVANTIS_ALONE_TESTS
  CityTrafficTest.SixteenTrafficCarsEachMoveOnTenTimesWhileARacerLapsAndRepeatAlike 100
  ExplosionPictureTest.TheOtherRasteriserDrawsTheSameBlast 60
  ParticlePictureTest.OtherRasteriserAgrees 60
  VisibilityCompileTest.OtherRasteriserFindsTheSame 60
  WorldPicturesTest.OtherRasteriserAgrees 60
  SessionPicturesTest.OtherRasteriserAgrees 60
  GLShaderDrawTest.OtherRasteriserAgrees 60
  CarLightPictureTest.TheOtherRasteriserDrawsTheSameCarsInTheBeam 60
  # The career's wins, one entry a mission (each plays it under ten seeds).
  Career/CareerWon.ByTheKeysUnderEverySeedAndPays/Contact2_C1 50
  Career/CareerWon.ByTheKeysUnderEverySeedAndPays/Contact1_B1 45
  Career/CareerWon.ByTheKeysUnderEverySeedAndPays/Contact1_B2 40
  Career/CareerWon.ByTheKeysUnderEverySeedAndPays/Contact1_C1 35
  Career/CareerWon.ByTheKeysUnderEverySeedAndPays/Contact2_B1 30
  Career.WaitingLosesRecordsTheLossAndPaysNothing 50)

# "Suite" cost: the longest suites, without the tests above (a suite in parts:
# each part's).
set(CORVANTIS_SUITE_COSTS
  Career 80
  # The real missions won once each, a minute and more of driving apiece.
  Career/CareerRealWon 60
  ChopperTest 140
  CarTest 140
  LaunchersTest 140
  CityWeaponsTest 140
  EdgeCases/AIDriverEdgeCases 140
  CarLightPictureTest 130
  AIDriverTest 130
  WeaponNetworkTest 120
  Race/RaceEdges 120
  WorldImageTest 110
  WorldFileTest 110
  SpawnerCity 110
  RaceTest 110
  WorldTest 110
  Rows/ComputerWeapons 110
  CarOnCityTest 100
  SessionTest 100
  SessionFrameTest 100
  Race/SensorContacts 100
  KnockTest 90
  ComputerWeaponRules 90
  TrafficTest 90
  VisibilityCompileTest 90
  VisibilityTest 80
  WorldRenderTest 80
  FlamerTest 80
  ScriptGameTest 80
  SessionInputTest 80
  BonusTest 70
  HumanDriverTest 70
  WeaponTransformsTest 70
  GLResourceTest 70
  CarEffectsTest 70
  DriverHudTest 70
  SimulationCommandsTest 70
  LauncherDrawingTest 70
  DecoTest 70
  MiniGunTest 60
  LightingCommandsTest 60
  CameraCommandsTest 60
  MiniGunRecording 60
  RockTest 60)

# "Suite" count: suites run as that many entries "Suite#1", "Suite#2"...,
# each with every count-th of the suite's tests (those above left out).
set(CORVANTIS_SUITE_PARTS
  WorldTest 3             # 32 tests: 360 s in one process
  Rows/ComputerWeapons 2) # 210 s in one process
