#pragma once
// Registers the meter pages with the page factory: the meter-profile page for
// meter nodes, the object-list page for object-list nodes, and the object
// pages for object nodes (the nineteen class pages for their classes, the
// plain object page for every other class). The program calls it once at
// start, before the main window is built.

void RegisterMeterPages();
