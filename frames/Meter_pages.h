#pragma once
// Registers pages of this folder with the page factory. The program calls
// these once at start, before the main window is built.

// The meter-profile page for meter nodes, the object-list page for
// object-list nodes, and the object pages for object nodes (the nineteen
// class pages for their classes, the plain object page for every other
// class).
void RegisterMeterPages();

// The frame pages: the frame of parameters, and the date-and-time page for
// frames of date and time.
void RegisterUserFramePages();
