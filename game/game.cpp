// game.cpp: the game library's anchor; subsystems add their own files.
