#!/bin/sh
# Strips the program for the Debian package as Debian's own packaging tools do: the symbols,
# and the compilers' version notes (.comment, .note), which the program does not need.
exec strip --remove-section=.comment --remove-section=.note "$@"
