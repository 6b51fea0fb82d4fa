// The panel modes on the window: what each mode shows and stops, and what its
// end connects again.
