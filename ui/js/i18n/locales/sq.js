// The Albanian table. One file per namespace under ./sq/.
import common from './sq/common.js';
import nav from './sq/nav.js';
import sidebar from './sq/sidebar.js';
import log from './sq/log.js';
import location from './sq/location.js';
import geolocation from './sq/geolocation.js';
import alerts from './sq/alerts.js';
import notifications from './sq/notifications.js';
import a11y from './sq/a11y.js';
import dataTable from './sq/dataTable.js';
import languagePicker from './sq/languagePicker.js';
import translationMode from './sq/translationMode.js';
import glance from './sq/glance.js';
import session from './sq/session.js';
import live from './sq/live.js';
import obstruction from './sq/obstruction.js';
import utils from './sq/utils.js';
import analytics from './sq/analytics.js';
import hardwareInsights from './sq/hardwareInsights.js';
import strip from './sq/strip.js';
import update from './sq/update.js';
import reboot from './sq/reboot.js';
import chart from './sq/chart.js';
import history from './sq/history.js';
import connection from './sq/connection.js';
import splash from './sq/splash.js';
import blur from './sq/blur.js';
import screenshot from './sq/screenshot.js';
import reports from './sq/reports.js';
import ping from './sq/ping.js';
import tools from './sq/tools.js';
import debug from './sq/debug.js';
import modals from './sq/modals.js';
import diagnostics from './sq/diagnostics.js';
import settings from './sq/settings.js';
import markerSettings from './sq/markerSettings.js';
import router from './sq/router.js';
import devices from './sq/devices.js';
import starlink from './sq/starlink.js';
import weather from './sq/weather.js';
import weatherModal from './sq/weatherModal.js';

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
