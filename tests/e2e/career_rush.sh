#!/usr/bin/env bash
# The career's rush, lost by waiting and won flat out (career_missions.sh).
# Usage: career_rush.sh <path of the corvantis executable>
exec bash "$(dirname "$0")/career_missions.sh" rush "$1"
