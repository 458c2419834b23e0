// How many connections read a refresh's tables at once: one per processor this process may
// run on, at most eight. One means none of their own: the refresh's connection reads them, as
// on a single processor nothing is gained by more.
#pragma once

int TableReadersWanted();
