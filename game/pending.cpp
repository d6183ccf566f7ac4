// Temporary empty bodies for operations whose owners have not landed yet.
// Whoever implements one of these deletes its entry here. This file goes away
// once it is empty.
