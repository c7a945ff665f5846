#pragma once
// Baud rates that the classic termios speed constants cannot name are set
// through the kernel's termios2 interface (BOTHER). Kept in a file of its own
// because the kernel's termios headers clash with the C library's.

// Sets input and output speed of the open terminal to `baud` and reads it
// back; true when the driver took exactly that rate.
bool SetCustomBaud(int fd, int baud);
