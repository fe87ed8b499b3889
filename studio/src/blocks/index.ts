// The block kinds the writing surface draws. Importing this module registers each kind's
// renderer; the surface itself never imports a block folder.

import "./callout";
import "./chart";
import "./code";
import "./math";
import "./media";
import "./quarry";
import "./table";
import "./toc";
import "../wisp/surfaces/block";
