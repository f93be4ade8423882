#!/usr/bin/env bash
# The career's race, lost by waiting and won flat out (career_missions.sh).
# Usage: career_race.sh <path of the corvantis executable>
exec bash "$(dirname "$0")/career_missions.sh" race "$1"
