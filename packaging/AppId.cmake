# The AppStream id: the name of the desktop entry, the metadata and the theme icons.
set(KORVANDER_APP_ID io.github.korvander.Korvander)
