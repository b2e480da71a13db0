// The Greek table. One file per namespace under ./el/.
import common from './el/common.js';
import nav from './el/nav.js';
import sidebar from './el/sidebar.js';
import log from './el/log.js';
import location from './el/location.js';
import geolocation from './el/geolocation.js';
import alerts from './el/alerts.js';
import notifications from './el/notifications.js';
import a11y from './el/a11y.js';
import dataTable from './el/dataTable.js';
import languagePicker from './el/languagePicker.js';
import translationMode from './el/translationMode.js';
import glance from './el/glance.js';
import session from './el/session.js';
import live from './el/live.js';
import obstruction from './el/obstruction.js';
import utils from './el/utils.js';
import analytics from './el/analytics.js';
import hardwareInsights from './el/hardwareInsights.js';
import strip from './el/strip.js';
import update from './el/update.js';
import reboot from './el/reboot.js';
import chart from './el/chart.js';
import history from './el/history.js';
import connection from './el/connection.js';
import splash from './el/splash.js';
import blur from './el/blur.js';
import screenshot from './el/screenshot.js';
import reports from './el/reports.js';
import ping from './el/ping.js';
import tools from './el/tools.js';
import debug from './el/debug.js';
import modals from './el/modals.js';
import diagnostics from './el/diagnostics.js';
import settings from './el/settings.js';
import markerSettings from './el/markerSettings.js';
import router from './el/router.js';
import devices from './el/devices.js';
import starlink from './el/starlink.js';
import weather from './el/weather.js';
import weatherModal from './el/weatherModal.js';

export default {
  common,
  nav,
  sidebar,
  log,
  location,
  geolocation,
  alerts,
  notifications,
  a11y,
  dataTable,
  languagePicker,
  translationMode,
  glance,
  session,
  live,
  obstruction,
  utils,
  analytics,
  hardwareInsights,
  strip,
  update,
  reboot,
  chart,
  history,
  connection,
  splash,
  blur,
  screenshot,
  reports,
  ping,
  tools,
  debug,
  modals,
  diagnostics,
  settings,
  markerSettings,
  router,
  devices,
  starlink,
  weather,
  weatherModal,
};
