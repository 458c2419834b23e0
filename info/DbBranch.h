// What the databases' branch tells the refresh that runs it.
#pragma once

// Whether the last walk of the databases ended the refresh: a lost connection met in the
// catalogue's order (on any of its connections), or the user left it.
bool DatabasesEndedTheRefresh();
