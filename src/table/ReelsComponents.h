#pragma once
// The slot machine's and the table effects' behaviours join the component registry, and the
// automation state gains the reels and the bucket. Called once at start-up, before any scene
// loads.
void RegisterReelsComponents();
