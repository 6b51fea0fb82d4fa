namespace morvek::out {}
