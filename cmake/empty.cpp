// Keeps a folder library well-formed while the folder has no sources of its own.
