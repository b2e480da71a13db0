export default {
  search: 'ค้นหาภาษา...',
  noMatch: 'ไม่มีภาษาที่ตรงกับคำค้นหา',
};
