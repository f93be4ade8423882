#!/usr/bin/env bash
# The career's chase, lost by waiting and won flat out (career_missions.sh).
# Usage: career_chase.sh <path of the corvantis executable>
exec bash "$(dirname "$0")/career_missions.sh" chase "$1"
