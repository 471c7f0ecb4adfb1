// Drawings of points and nodes put off while a model is read. A model's text rebuilds a point or a node each time
// a later statement takes it as a parameter or fixes it on a body, and every rebuild made its drawing anew; while
// a deferral is open a rebuilt point or node only asks for its drawing, and when the outermost deferral closes
// each one asked for is made once, in the order of the last requests (the order the drawings would have entered
// the scene in had each been made at once). The drawing batch of a reading opens and closes it.
#pragma once

void OpenPointDrawingDeferral();
void ClosePointDrawingDeferral();
bool PointDrawingDeferred();
