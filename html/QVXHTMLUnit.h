// The HTML text engine in one include.
//
//   html/QVXHTMLTables.h       the tag, entity and input-type tables
//   html/QVXHTMLMeasurer.h     the measuring interface and the deterministic measurer
//   html/QVXHTMLAttributes.h   reading tag attributes
//   html/QVXHTMLItems.h        the items and TQVXHTMLData
//   html/QVXHTMLPicture.h      pictures supplied for "img"
//   html/QVXHTMLControls.h     the control classes texts may host
//   html/QVXHTMLParser.h       the parser and the font attributes
//   html/QVXHTMLRender.h       TQVXHTMLRender and the event types
//   html/QVXHTMLGdiMeasurer.h  the platform's measurer (Windows only)
#pragma once

#include <html/QVXHTMLAttributes.h>
#include <html/QVXHTMLControls.h>
#include <html/QVXHTMLItems.h>
#include <html/QVXHTMLMeasurer.h>
#include <html/QVXHTMLParser.h>
#include <html/QVXHTMLPicture.h>
#include <html/QVXHTMLRender.h>
#include <html/QVXHTMLTables.h>

#ifdef _WIN32
#include <html/QVXHTMLGdiMeasurer.h>
#endif
