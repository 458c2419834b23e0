// Whether a server answers on the local connection, through the client library's defaults.
#pragma once

bool ProbeServer();
