// The Norwegian Bokmål table. One file per namespace under ./nb/.
import common from './nb/common.js';
import nav from './nb/nav.js';
import sidebar from './nb/sidebar.js';
import log from './nb/log.js';
import location from './nb/location.js';
import geolocation from './nb/geolocation.js';
import alerts from './nb/alerts.js';
import notifications from './nb/notifications.js';
import a11y from './nb/a11y.js';
import dataTable from './nb/dataTable.js';
import languagePicker from './nb/languagePicker.js';
import translationMode from './nb/translationMode.js';
import glance from './nb/glance.js';
import session from './nb/session.js';
import live from './nb/live.js';
import obstruction from './nb/obstruction.js';
import utils from './nb/utils.js';
import analytics from './nb/analytics.js';
import hardwareInsights from './nb/hardwareInsights.js';
import strip from './nb/strip.js';
import update from './nb/update.js';
import reboot from './nb/reboot.js';
import chart from './nb/chart.js';
import history from './nb/history.js';
import connection from './nb/connection.js';
import splash from './nb/splash.js';
import blur from './nb/blur.js';
import screenshot from './nb/screenshot.js';
import reports from './nb/reports.js';
import ping from './nb/ping.js';
import tools from './nb/tools.js';
import debug from './nb/debug.js';
import modals from './nb/modals.js';
import diagnostics from './nb/diagnostics.js';
import settings from './nb/settings.js';
import markerSettings from './nb/markerSettings.js';
import router from './nb/router.js';
import devices from './nb/devices.js';
import starlink from './nb/starlink.js';
import weather from './nb/weather.js';
import weatherModal from './nb/weatherModal.js';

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
