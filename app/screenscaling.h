#pragma once

// Called before the application is made: the window and its fonts scale together with the
// display's scaling, and 125 % or 150 % stay what they are instead of being rounded to 100 % or
// 200 %. Without it Windows grows the fonts and leaves the pixels, and texts are cut.
void scaleWithTheDisplay();
