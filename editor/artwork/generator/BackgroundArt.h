// The panel background with its sections, printing and wells, the MIDI strip, and the gain
// meter's lit bar (whose unlit twin is printed on the background).
#pragma once

#include "ArtKit.h"
#include "DataWriter.h"

void DrawPanel(TCanvas& canvas, const TFonts& fonts);
void DrawMidiStrip(TCanvas& canvas, const TFonts& fonts);
TGeneratedPicture MakeGainMeter(int step);
